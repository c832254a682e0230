#pragma once
// The training setup popup: four labelled switches and start, disable and close. It keeps a working
// copy of the tab's setup while open; start stores it back, disable clears the tab's setup. What a
// setup does to the click is not decided yet, so nothing reads it but the popup itself.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class TrainingPopupState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The training mixin makes the one popup of its tab.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariantMap setup READ setup NOTIFY setup_changed)
    // The view opens while this is true and reports its own dismissal through dismiss().
    Q_PROPERTY(bool is_open READ is_open NOTIFY is_open_changed)

public:
    // The owning tab's setup, read as the popup opens and written by start and disable.
    using SetupReader = std::function<QVariantMap()>;
    using SetupWriter = std::function<void(const QVariantMap &)>;

    TrainingPopupState(SetupReader read_setup, SetupWriter write_setup, QObject *parent = nullptr);

    QString name() const { return QStringLiteral("Training mode"); }
    const QVariantMap &setup() const { return setup_; }
    bool is_open() const { return is_open_; }

    // Opens over the window with the tab's setup as the working setup.
    Q_INVOKABLE void open();
    // "start": the working setup becomes the tab's, then a fresh empty one; closes.
    Q_INVOKABLE void select();
    // "disable": the tab's setup is emptied; closes. The working setup stays.
    Q_INVOKABLE void disable();
    // "close", or the view closed by itself: nothing is stored.
    Q_INVOKABLE void dismiss();

signals:
    void setup_changed();
    void is_open_changed();

private:
    void set_setup(const QVariantMap &value);
    void set_open(bool value);

    SetupReader read_setup_;
    SetupWriter write_setup_;
    QVariantMap setup_;
    bool is_open_ = false;
};

// One labelled switch of the popup. Its state starts from the row's own (always empty) setup.
class TrainingSwitchDescription : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TrainingSwitchDescriptionBase)  // TrainingSwitchDescription.qml derives from it
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString setting_name READ setting_name WRITE set_setting_name NOTIFY setting_name_changed)
    // None (undefined) until the layout is applied, then a boolean.
    Q_PROPERTY(QVariant switch_state READ switch_state WRITE set_switch_state NOTIFY switch_state_changed)
    Q_PROPERTY(TrainingPopupState *w_root READ w_root WRITE set_w_root NOTIFY w_root_changed)

public:
    explicit TrainingSwitchDescription(QQuickItem *parent = nullptr);

    static constexpr bool default_value = false;

    QString text() const { return text_; }
    void set_text(const QString &value);
    QString setting_name() const { return setting_name_; }
    void set_setting_name(const QString &value);
    QVariant switch_state() const { return switch_state_; }
    void set_switch_state(const QVariant &value);
    TrainingPopupState *w_root() const { return w_root_; }
    void set_w_root(TrainingPopupState *value);

    // Shared by every row and written by nothing.
    static const QVariantMap &setup();

signals:
    void text_changed();
    void setting_name_changed();
    void switch_state_changed();
    void w_root_changed();

protected:
    void componentComplete() override;

private:
    QString text_;
    QString setting_name_;
    QVariant switch_state_;
    QPointer<TrainingPopupState> w_root_;
};
