#pragma once
// The typed fields of the edit forms: single-line text and number inputs that cap what typing,
// pasting and input-method commits bring in; the yes/no box; the field caption.

#include "appcode/const_core.h"

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

class QInputMethodEvent;
class QKeyEvent;
class QWindow;

// A field's text lives here; the layout's editing control (`editor`) mirrors it both ways. Every
// insertion the control is offered passes `admit` first; a write of `text` is taken whole. A tap
// anywhere else in the window ends the editing, as Enter does.
class FormInput : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(int max_chars READ max_chars CONSTANT)
    Q_PROPERTY(QQuickItem *editor READ editor WRITE set_editor NOTIFY editor_changed)

public:
    explicit FormInput(QQuickItem *parent = nullptr);
    ~FormInput() override;

    QString name() const { return name_; }
    void set_name(const QString &value);
    QString text() const { return text_; }
    void set_text(const QString &value);
    virtual QString type() const = 0;
    // The code points typing and pasting may bring the field to.
    virtual int max_chars() const = 0;
    QQuickItem *editor() const { return editor_; }
    void set_editor(QQuickItem *value);

    // What of `insertion` goes in while the field holds `held` code points (a selection that the
    // insertion replaces already left out).
    virtual QString admit(QStringView insertion, qsizetype held) const;

signals:
    void name_changed();
    void text_changed();
    void editor_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct EditorState
    {
        QString text;
        QString selection;
        int cursor = 0;
    };
    EditorState editor_state() const;
    void on_editor_focus();
    void on_window_pointer(QEvent *event);
    bool outside(QPointF scene_point) const;
    void end_editing();
    bool on_key_press(QKeyEvent *event);
    void on_input_method(QInputMethodEvent *event);
    void insert_admitted(const QString &admitted, bool has_selection);
    void remove_selection();

    QString name_ = QStringLiteral("xxx");  // what an input placed without a name keeps
    QString text_;
    QPointer<QQuickItem> editor_;
    bool inserting_ = false;  // our own events to the editor pass unfiltered
    // While the editor has the focus: its window, whose presses are watched, and the points
    // pressed outside the field that have not been lifted yet.
    QPointer<QWindow> watched_window_;
    QSet<int> outside_points_;
};

class FormTextInput : public FormInput
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FormTextInputBase)
public:
    using FormInput::FormInput;
    static constexpr int MAX_CHARS = Const::MetronomeConst::MAXIMUM_NAME_CHARS;
    QString type() const override;
    int max_chars() const override { return MAX_CHARS; }
};

class FormNumberInput : public FormInput
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FormNumberInputBase)
public:
    using FormInput::FormInput;
    static constexpr int MAX_CHARS = 3;
    QString type() const override;
    int max_chars() const override { return MAX_CHARS; }
    // Only an insertion made wholly of decimal digits goes in; any other is dropped whole.
    QString admit(QStringView insertion, qsizetype held) const override;
};

// A square toggle that shows "X" while it is down.
class FormCheckboxInput : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FormCheckboxInputBase)
    Q_PROPERTY(QString state READ state WRITE set_state NOTIFY state_changed)
    Q_PROPERTY(QString text READ text NOTIFY text_changed)
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    // `default` of the layouts (QML takes no property of that name); the box always starts
    // unticked all the same.
    Q_PROPERTY(bool default_value READ default_value WRITE set_default_value NOTIFY default_value_changed)

public:
    static inline const QString NORMAL = QStringLiteral("normal");
    static inline const QString DOWN = QStringLiteral("down");

    explicit FormCheckboxInput(QQuickItem *parent = nullptr);

    QString state() const { return state_; }
    void set_state(const QString &value);
    bool is_down() const { return state_ == DOWN; }
    QString text() const { return text_; }
    QString name() const { return name_; }
    void set_name(const QString &value);
    bool default_value() const { return default_; }
    void set_default_value(bool value);

    // A press flips the state on its own (no group).
    Q_INVOKABLE void toggle();

signals:
    void state_changed();
    void text_changed();
    void name_changed();
    void default_value_changed();

private:
    void on_state();

    QString state_ = NORMAL;
    QString text_;
    QString name_;
    bool default_ = true;
};

// A field caption; making it required wraps the text it holds at that moment in red.
class FormLabel : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FormLabelBase)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(bool required READ required WRITE set_required NOTIFY required_changed)
    // `text` with its markup turned into rich text, for the layout to show.
    Q_PROPERTY(QString rich_text READ rich_text NOTIFY text_changed)

public:
    explicit FormLabel(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString &value);
    bool required() const { return required_; }
    void set_required(bool value);
    QString rich_text() const;

signals:
    void text_changed();
    void required_changed();

protected:
    void componentComplete() override;

private:
    void on_required();

    QString text_;
    bool required_ = false;
    bool wrap_pending_ = false;
};
