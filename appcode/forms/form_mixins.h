#pragma once
// The form contract of the edit popups: the popup lists its fields in `inputs`; the contract
// fills them from the stored values, validates what was typed into an error dictionary, and reads
// them back as typed values. Around it, the convention every edit popup follows: open draws the
// form and fills it; Save validates, then stores or shows the errors over the form; Close
// dismisses; the delete button deletes.

#include "appcode/widgets/prompt_box.h"  // ErrorDict

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

enum class FormFieldKind {
    Bool,    // a check box: yes or no
    Int,     // a number field: a whole number
    Str,     // a text field
    Select,  // a drop-down trigger: a choice from a list
    Other,   // anything else: only the "required" test applies
};

struct FormFieldLimits
{
    qint64 min = 0;  // both inclusive
    qint64 max = 0;
};

struct FormFieldDescriptor
{
    FormFieldKind type = FormFieldKind::Other;
    QPointer<QObject> input;  // the kit widget of the field
    bool required = false;
    std::optional<FormFieldLimits> limits;  // read for Int only
    QString subtype;                        // Select: "int" when the chosen value is a whole number
};

// Field name to descriptor; every operation visits the fields in this order.
using FormFieldTable = QList<std::pair<QString, FormFieldDescriptor>>;
// Field name to typed value (whole number, text or truth value), in the order of the fields.
using FormValues = QList<std::pair<QString, QVariant>>;

namespace form_contract {
// What validation reads of a kit widget: a field's text, a trigger's label, a box's "X" or nothing.
QString widget_text(const QObject *input);
// How an object is written into a text field: 12 as "12", True as "True", a text unchanged.
QString text_form(const QVariant &value);
// A stored value's truth: false for none, false, 0, and an empty text, list or mapping.
bool truth(const QVariant &value);
// The descriptor from QML: {type: "bool" | "int" | "str" | "select" | other, input, required,
// limits: {min, max}, subtype}.
FormFieldDescriptor descriptor_from(const QVariantMap &map);
QVariant pairs_to_variant(const FormValues &values);
}  // namespace form_contract

class PopupFormMixin : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupFormMixinBase)
    // The widget that opened the popup.
    Q_PROPERTY(QObject *w_root READ w_root WRITE set_w_root NOTIFY w_root_changed)
    // The stored object's fields (`data`); QML items keep the name `data` for their children.
    Q_PROPERTY(QVariantMap form_data READ data WRITE set_data NOTIFY data_changed)
    // The stored object's identifier (the "id" of the data), none for a new object.
    Q_PROPERTY(QVariant obj_idx READ obj_idx WRITE set_obj_idx NOTIFY obj_idx_changed)
    // A list of {name, type, input, required, limits, subtype}, in field order.
    Q_PROPERTY(QVariantList inputs READ inputs_variant WRITE set_inputs_variant NOTIFY inputs_changed)
    // True from open to dismiss: the layout shows its modal view while it is set. Once the view
    // has closed the popup deletes itself.
    Q_PROPERTY(bool opened READ opened NOTIFY opened_changed)

public:
    explicit PopupFormMixin(QQuickItem *parent = nullptr);

    QObject *w_root() const { return w_root_; }
    void set_w_root(QObject *value);
    const QVariantMap &data() const { return data_; }
    // Also takes obj_idx from the "id" entry, as a popup's construction does.
    void set_data(const QVariantMap &value);
    QVariant obj_idx() const { return obj_idx_; }
    void set_obj_idx(const QVariant &value);
    bool has_obj_idx() const { return obj_idx_.isValid() && !obj_idx_.isNull(); }
    const FormFieldTable &inputs() const { return inputs_; }
    void set_inputs(const FormFieldTable &value);
    QVariantList inputs_variant() const;
    void set_inputs_variant(const QVariantList &value);
    bool opened() const { return opened_; }

    // The contract. Each reads the widgets as they are at the call; none keeps anything.
    void fill_form_with_initial_data();
    ErrorDict form_have_errors() const;
    // Does not validate: a number text that is not all digits cleans to none.
    FormValues clean_form_values() const;

    // The convention. open: the view opens, then draw_form, then filling (which does nothing
    // without data); a second open while open does nothing.
    Q_INVOKABLE virtual void open();
    Q_INVOKABLE virtual void dismiss();
    // Validates; with errors shows them over the form and stores nothing, else hands the cleaned
    // values to save_values.
    Q_INVOKABLE virtual void save_form();
    Q_INVOKABLE virtual void delete_me();
    // The layout's view has closed, by whatever way: the popup is dismissed and goes, as each
    // popup is used once.
    Q_INVOKABLE void on_view_closed();

    // Lays an error box titled with the translated "Errors" over the form: validation's
    // dictionary, or what the store refused, so nothing typed is lost without a word.
    void show_errors(const ErrorDict &errors);

signals:
    void w_root_changed();
    void data_changed();
    void obj_idx_changed();
    void inputs_changed();
    void opened_changed();
    // draw_form's default: a layout that builds its inputs on opening assigns `inputs` here.
    void draw_form_requested();
    // The layout lays an ErrorsBox with this title and dictionary over the form.
    void errors_requested(const QString &title, const QVariant &errors);
    // save_values' and delete_me's defaults, for forms whose owner acts in QML.
    void values_saved(const QVariant &values);
    void delete_requested();
    void dismissed();

protected:
    virtual void draw_form();
    // Store or send the cleaned values; called only for a valid form.
    virtual void save_values(const FormValues &values);

private:
    QPointer<QObject> w_root_;
    QVariantMap data_;
    QVariant obj_idx_;
    FormFieldTable inputs_;
    bool opened_ = false;
    bool gone_ = false;
};

namespace form_values {
// A stored record handed through QML holds its whole numbers as doubles; the forms write them
// into fields as whole numbers.
QVariant whole_numbers(const QVariant &value);
QVariantMap whole_numbers(const QVariantMap &data);
}  // namespace form_values
