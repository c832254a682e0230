#include "appcode/forms/form_inputs.h"

#include "appcode/const.h"
#include "appcode/forms/form_text.h"
#include "appcode/utils/markup.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QTouchEvent>

namespace {

// The keys a single-line field turns into text, as the field itself decides: printable text,
// not a Ctrl shortcut (AltGr, which is Ctrl+Alt on some systems, still types).
bool is_text_insertion(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse)
        return true;
    return first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

}  // namespace

// ---- FormInput ------------------------------------------------------------------------------------

FormInput::FormInput(QQuickItem *parent) : QQuickItem(parent)
{
    // Focus given to the field goes on to its editing control.
    setFlag(ItemIsFocusScope);
}

FormInput::~FormInput()
{
    if (editor_)
        editor_->removeEventFilter(this);
    if (watched_window_)
        watched_window_->removeEventFilter(this);
}

void FormInput::set_name(const QString &value)
{
    if (value == name_)
        return;
    name_ = value;
    emit name_changed();
}

void FormInput::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

void FormInput::set_editor(QQuickItem *value)
{
    if (value == editor_)
        return;
    if (editor_) {
        editor_->removeEventFilter(this);
        disconnect(editor_, nullptr, this, nullptr);
    }
    editor_ = value;
    if (editor_) {
        editor_->installEventFilter(this);
        connect(editor_, &QQuickItem::activeFocusChanged, this, &FormInput::on_editor_focus);
    }
    on_editor_focus();
    emit editor_changed();
}

void FormInput::on_editor_focus()
{
    QWindow *const window = editor_ && editor_->hasActiveFocus() ? editor_->window() : nullptr;
    if (window == watched_window_)
        return;
    if (watched_window_)
        watched_window_->removeEventFilter(this);
    outside_points_.clear();
    watched_window_ = window;
    if (watched_window_)
        watched_window_->installEventFilter(this);
}

// A point pressed outside the field and outside the on-screen keyboard ends the editing when it is
// lifted, once the tap has done what it does where it landed: a drop-down opens where the finger
// saw it, before the keyboard goes and the form moves back down. A point pressed on the field or on
// the keyboard never ends it, wherever it is lifted.
void FormInput::on_window_pointer(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    case QEvent::TouchCancel:
        outside_points_.clear();
        return;
    default:
        return;
    }
    bool lifted_outside = false;
    for (const QEventPoint &point : static_cast<QPointerEvent *>(event)->points()) {
        if (point.state() == QEventPoint::Pressed && outside(point.scenePosition()))
            outside_points_.insert(point.id());
        else if (point.state() == QEventPoint::Released && outside_points_.remove(point.id()))
            lifted_outside = true;
    }
    if (lifted_outside)
        QMetaObject::invokeMethod(this, &FormInput::end_editing, Qt::QueuedConnection);
}

bool FormInput::outside(QPointF scene_point) const
{
    if (!editor_ || editor_->mapRectToScene(editor_->boundingRect()).contains(scene_point))
        return false;
    const QInputMethod *keyboard = QGuiApplication::inputMethod();
    return !(keyboard->isVisible() && keyboard->keyboardRectangle().contains(scene_point));
}

void FormInput::end_editing()
{
    // The tap may have given the focus elsewhere already (another field); then it stays there.
    if (editor_ && editor_->hasActiveFocus())
        editor_->setFocus(false);
}

QString FormInput::admit(QStringView insertion, qsizetype held) const
{
    return form_text::admit_text(insertion, held, max_chars());
}

FormInput::EditorState FormInput::editor_state() const
{
    QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCurrentSelection | Qt::ImCursorPosition);
    QCoreApplication::sendEvent(editor_, &query);
    return {query.value(Qt::ImSurroundingText).toString(), query.value(Qt::ImCurrentSelection).toString(),
            query.value(Qt::ImCursorPosition).toInt()};
}

bool FormInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watched_window_ && watched_window_) {
        on_window_pointer(event);
        return false;  // the window delivers every event as before
    }
    if (watched != editor_ || inserting_)
        return QQuickItem::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return on_key_press(static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod:
        on_input_method(static_cast<QInputMethodEvent *>(event));
        return false;
    case QEvent::MouseButtonRelease:
        // The middle button pastes the X11 selection past any filter: not in these fields.
        return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    default:
        return false;
    }
}

bool FormInput::on_key_press(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        const QString pasted = form_text::single_line(QGuiApplication::clipboard()->text());
        const EditorState state = editor_state();
        const qsizetype held = form_text::code_point_count(state.text) - form_text::code_point_count(state.selection);
        insert_admitted(admit(pasted, held), !state.selection.isEmpty());
        event->accept();
        return true;
    }
    if (!is_text_insertion(*event))
        return false;  // navigation, deletion and shortcuts are the field's own
    const QString offered = event->text();
    const EditorState state = editor_state();
    const qsizetype held = form_text::code_point_count(state.text) - form_text::code_point_count(state.selection);
    const QString admitted = admit(offered, held);
    if (admitted == offered)
        return false;  // the field inserts it exactly as it would
    insert_admitted(admitted, !state.selection.isEmpty());
    event->accept();
    return true;
}

void FormInput::on_input_method(QInputMethodEvent *event)
{
    const QString offered = event->commitString();
    if (offered.isEmpty())
        return;
    const EditorState state = editor_state();
    qsizetype held = form_text::code_point_count(state.text) - form_text::code_point_count(state.selection);
    if (state.selection.isEmpty() && event->replacementLength() > 0) {
        // A commit may replace text around the cursor (a corrected word): that text makes room.
        const qsizetype from = std::max<qsizetype>(0, state.cursor + event->replacementStart());
        held -= form_text::code_point_count(QStringView(state.text).mid(from, event->replacementLength()));
    }
    const QString admitted = admit(offered, held);
    if (admitted == offered)
        return;
    if (admitted.isEmpty() && !state.selection.isEmpty())
        remove_selection();
    event->setCommitString(admitted, event->replacementStart(), event->replacementLength());
}

void FormInput::insert_admitted(const QString &admitted, bool has_selection)
{
    if (!admitted.isEmpty()) {
        // A commit goes in at the cursor in place of the selection, as typing does.
        QScopedValueRollback guard(inserting_, true);
        QInputMethodEvent commit;
        commit.setCommitString(admitted);
        QCoreApplication::sendEvent(editor_, &commit);
    } else if (has_selection) {
        // The field drops a selection before it asks what goes in, also when nothing does.
        remove_selection();
    }
}

void FormInput::remove_selection()
{
    QScopedValueRollback guard(inserting_, true);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(editor_, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(editor_, &release);
}

// ---- the two fields -------------------------------------------------------------------------------

QString FormTextInput::type() const
{
    return QString::fromLatin1(Const::FieldType::STRING);
}

QString FormNumberInput::type() const
{
    return QString::fromLatin1(Const::FieldType::NUMBER);
}

QString FormNumberInput::admit(QStringView insertion, qsizetype held) const
{
    return form_text::admit_number(insertion, held, max_chars());
}

// ---- FormCheckboxInput ----------------------------------------------------------------------------

FormCheckboxInput::FormCheckboxInput(QQuickItem *parent) : QQuickItem(parent) {}

void FormCheckboxInput::set_state(const QString &value)
{
    if (value == state_)
        return;
    state_ = value;
    emit state_changed();
    on_state();
}

void FormCheckboxInput::on_state()
{
    const QString shown = state_ == DOWN ? QStringLiteral("X") : QString();
    if (shown == text_)
        return;
    text_ = shown;
    emit text_changed();
}

void FormCheckboxInput::set_name(const QString &value)
{
    if (value == name_)
        return;
    name_ = value;
    emit name_changed();
}

void FormCheckboxInput::set_default_value(bool value)
{
    if (value == default_)
        return;
    default_ = value;
    emit default_value_changed();
}

void FormCheckboxInput::toggle()
{
    set_state(state_ == DOWN ? NORMAL : DOWN);
}

// ---- FormLabel ------------------------------------------------------------------------------------

FormLabel::FormLabel(QQuickItem *parent) : QQuickItem(parent) {}

void FormLabel::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

void FormLabel::set_required(bool value)
{
    if (value == required_)
        return;
    required_ = value;
    emit required_changed();
    // A layout gives the caption and `required` in no fixed order; the wrap waits for both.
    if (isComponentComplete())
        on_required();
    else
        wrap_pending_ = true;
}

void FormLabel::componentComplete()
{
    QQuickItem::componentComplete();
    if (wrap_pending_) {
        wrap_pending_ = false;
        on_required();
    }
}

void FormLabel::on_required()
{
    if (required_)
        set_text(QStringLiteral("[color=#FF6666]") + text_ + QStringLiteral("[/color]"));
}

QString FormLabel::rich_text() const
{
    return markup_to_html(text_);
}
