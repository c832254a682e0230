/*
 * Holds the texts, arguments and actions of a question, and runs the matching action when ok or
 * cancel is called. Both go through disarm first, run the C++ action if one is set or else the
 * layout's function, and then call close, which does no more than raise closing. The item leaves
 * the scene later, in after_close.
 */
#include "appcode/widgets/confirm_box.h"

#include "kivy_translate/kvtranslate.h"

#include <QJSEngine>
#include <QPointer>
#include <QtQml/qqml.h>

#include <exception>

ConfirmBox::ConfirmBox(QQuickItem *parent) : QQuickItem(parent), ok_text_(Trans::_("OK")), cancel_text_(Trans::_("Cancel"))
{
}

void ConfirmBox::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

void ConfirmBox::set_ok_text(const QString &value)
{
    if (value == ok_text_)
        return;
    ok_text_ = value;
    emit ok_text_changed();
}

void ConfirmBox::set_cancel_text(const QString &value)
{
    if (value == cancel_text_)
        return;
    cancel_text_ = value;
    emit cancel_text_changed();
}

void ConfirmBox::set_confirm_action(const QJSValue &value)
{
    // strictlyEquals compares as === does in a script, so two separate functions with the same
    // body still count as a change.
    if (value.strictlyEquals(confirm_action_))
        return;
    confirm_action_ = value;
    emit confirm_action_changed();
}

void ConfirmBox::set_cancel_action(const QJSValue &value)
{
    if (value.strictlyEquals(cancel_action_))
        return;
    cancel_action_ = value;
    emit cancel_action_changed();
}

void ConfirmBox::set_confirm_args(const QVariant &value)
{
    if (value == confirm_args_)
        return;
    confirm_args_ = value;
    emit confirm_args_changed();
}

bool ConfirmBox::disarm()
{
    if (!armed_)
        return false;
    // Cleared before the action runs, so a press that arrives while the action is still at work
    // finds the box disarmed.
    armed_ = false;
    return true;
}

void ConfirmBox::call(QJSValue function, const QJSValueList &arguments)
{
    // An exception thrown in the script comes back as an error value, not as a C++ exception, so
    // the catch blocks in ok and cancel would not report it.
    const QJSValue result = function.call(arguments);
    if (result.isError())
        qWarning().noquote() << "confirm box action failed:" << result.toString();
}

void ConfirmBox::ok()
{
    if (!disarm())
        return;
    const bool has_args = confirm_args_.isValid() && !confirm_args_.isNull();
    const QPointer<ConfirmBox> self(this);
    try {
        if (cpp_confirm_) {
            cpp_confirm_(confirm_args_.toMap());
        } else if (confirm_action_.isCallable()) {
            QJSValueList arguments;
            if (QJSEngine *engine = qjsEngine(this); engine && has_args)
                arguments << engine->toScriptValue(confirm_args_.toMap());
            call(confirm_action_, arguments);
        }
    } catch (const std::exception &error) {
        // A failed action is logged, and the box still closes below.
        qWarning() << "confirm box action failed:" << error.what();
    }
    if (self)  // the action may have closed the form that held the box
        close();
}

void ConfirmBox::cancel()
{
    if (!disarm())
        return;
    const QPointer<ConfirmBox> self(this);
    try {
        if (cpp_cancel_)
            cpp_cancel_();
        else if (cancel_action_.isCallable())
            call(cancel_action_, {});
    } catch (const std::exception &error) {
        qWarning() << "confirm box action failed:" << error.what();
    }
    if (self)
        close();
}

void ConfirmBox::close()
{
    if (closing_)
        return;  // one fade
    closing_ = true;
    emit closing_changed();
}

void ConfirmBox::after_close()
{
    if (closed_ || !parentItem())
        return;
    closed_ = true;
    setParentItem(nullptr);
    setVisible(false);
    // Deferred, because the layout's code that called this may still be running inside the item.
    deleteLater();  // a box is shown once
}
