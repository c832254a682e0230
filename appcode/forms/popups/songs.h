#pragma once
// The song edit form: create, edit and delete one song of the library; and its quick-edit
// variant, which the concert tab opens on its current song. Saves go through the library, which
// tells every view showing the song.

#include "appcode/forms/form_mixins.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class FormDropDownTrigger;

class PopupSongForm : public PopupFormMixin
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupSongFormBase)
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed)
    // The accent pattern being edited, one strength per beat; the dots follow it.
    Q_PROPERTY(QList<int> clicks_params READ clicks_params WRITE set_clicks_params NOTIFY clicks_params_changed)
    // False in the quick edit: no delete button.
    Q_PROPERTY(bool with_delete READ with_delete CONSTANT)
    // The drop-downs' first choices and their lists, for the layout that builds them on opening.
    Q_PROPERTY(QVariant initial_count_to READ initial_count_to NOTIFY data_changed)
    Q_PROPERTY(QVariant initial_division READ initial_division NOTIFY data_changed)
    Q_PROPERTY(QVariant count_to_choices READ count_to_choices CONSTANT)
    Q_PROPERTY(QVariant division_choices READ division_choices CONSTANT)
    // The layout's widgets, in the order of the inputs table.
    Q_PROPERTY(QObject *name_input MEMBER name_input_ NOTIFY widgets_changed)
    Q_PROPERTY(QObject *cover_input MEMBER cover_input_ NOTIFY widgets_changed)
    Q_PROPERTY(QObject *tempo_normal_input MEMBER tempo_normal_input_ NOTIFY widgets_changed)
    Q_PROPERTY(QObject *tempo_concert_input MEMBER tempo_concert_input_ NOTIFY widgets_changed)
    Q_PROPERTY(QObject *count_to_selector MEMBER count_to_selector_ NOTIFY widgets_changed)
    Q_PROPERTY(QObject *division_selector MEMBER division_selector_ NOTIFY widgets_changed)

public:
    explicit PopupSongForm(QQuickItem *parent = nullptr);

    QString title() const { return title_; }
    void set_title(const QString &value);
    const QList<int> &clicks_params() const { return clicks_params_; }
    void set_clicks_params(const QList<int> &value);
    virtual bool with_delete() const { return true; }
    QVariant initial_count_to() const;
    QVariant initial_division() const;
    static QVariant count_to_choices();
    static QVariant division_choices();

    // A tapped dot's new strength at its place in the pattern.
    Q_INVOKABLE void set_click_at(int index, int strength);
    // The count drop-down's choice: the pattern is cut or filled with normal clicks to fit it.
    Q_INVOKABLE void count_to_changed_callback();

    // Whole numbers that crossed the QML boundary as doubles are whole numbers again first.
    Q_INVOKABLE void open() override;
    Q_INVOKABLE void save_form() override { save_form(false); }
    Q_INVOKABLE void save_form(bool force_update);
    Q_INVOKABLE void delete_me() override { delete_me(false); }
    Q_INVOKABLE void delete_me(bool confirmed);
    // The OK of a confirmation box, given its arguments: {force_update: true} or {confirmed: true}.
    Q_INVOKABLE void confirm(const QVariantMap &confirm_args);

    // The record the latest save built: name, is_cover, the tempos, count_to, division, click_order.
    const QVariantMap &cleaned_data() const { return cleaned_data_; }

signals:
    void title_changed();
    void clicks_params_changed();
    void widgets_changed();
    // The layout lays a ConfirmBox with this text over the form; its OK calls confirm(args).
    void confirm_requested(const QString &text, const QVariantMap &confirm_args);

protected:
    void draw_form() override;
    void save_values(const FormValues &values) override;
    void assign_all_inputs();

private:
    void store(const QVariantMap &cleaned);

    QString title_;
    QList<int> clicks_params_;
    QVariantMap cleaned_data_;
    bool force_update_ = false;
    QObject *name_input_ = nullptr;
    QObject *cover_input_ = nullptr;
    QObject *tempo_normal_input_ = nullptr;
    QObject *tempo_concert_input_ = nullptr;
    QObject *count_to_selector_ = nullptr;
    QObject *division_selector_ = nullptr;
};

class PopupSongQuickEditForm : public PopupSongForm
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupSongQuickEditFormBase)
public:
    explicit PopupSongQuickEditForm(QQuickItem *parent = nullptr) : PopupSongForm(parent) {}
    bool with_delete() const override { return false; }
    Q_INVOKABLE void delete_me() override {}  // never offered
};
