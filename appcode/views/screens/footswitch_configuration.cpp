/*
 * Lets the user choose a footswitch device by matching connection strings. init() builds the key
 * from the stored settings, scan() turns the discovered devices into rows, and
 * select_selected_connection() looks for the row whose value equals the key. That search runs
 * after a change of the key and after a rebuild of the rows, so the highlight follows both. Once
 * filled, the list has "None" at row 0, so row n stands for devices_[n - 1]. The settings change
 * only in select().
 */
#include "appcode/views/screens/footswitch_configuration.h"

#include "appcode/log/log.h"
#include "appcode/models/stored_values.h"
#include "appcode/utils/footswitch/base.h"
#include "appcode/utils/stored_settings.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"

namespace {

// A key missing from a map arrives as an invalid variant and becomes "None", while an empty string
// stays empty.
QString as_text(const QVariant &value)
{
    return !value.isValid() || value.isNull() ? QStringLiteral("None") : value.toString();
}

}  // namespace

ScreenFootswitchConfiguration::ScreenFootswitchConfiguration(QQuickItem *parent) : ZelScreen(parent) {}

const QHash<QString, QString> &ScreenFootswitchConfiguration::icon_mapping()
{
    // Built once, on the first call. A connection kind outside the table gives an empty string
    // through value(), so its row has no glyph.
    static const QHash<QString, QString> icons{{QStringLiteral("BLUETOOTH"), QString(QChar(0xF293))},
                                               {QStringLiteral("USB"), QString(QChar(0xF287))},
                                               {QStringLiteral("MIDI"), QString(QChar(0x00FF))}};
    return icons;
}

QString ScreenFootswitchConfiguration::_build_connection_string(const QVariantMap &connection)
{
    // A label "Pedal" with connection "USB" and no address gives "Pedal ||| USB ||| None".
    return as_text(connection.value(QStringLiteral("label"))) + separator
           + as_text(connection.value(QStringLiteral("connection"))) + separator
           + as_text(connection.value(QStringLiteral("address")));
}

void ScreenFootswitchConfiguration::set_selected_key(const QString &value)
{
    if (value == selected_key_)
        return;
    selected_key_ = value;
    emit selected_key_changed();
    select_selected_connection();
}

void ScreenFootswitchConfiguration::init()
{
    if (initialized()) {
        debug_print("already initialized");
        return;
    }
    // The key is set while there are no rows yet, so nothing is highlighted here; each later
    // filling of the rows searches for it again.
    set_selected_key(_build_connection_string(store_values::to_variant_map(MainApp::instance()->footswitch_settings)));
    on_fs_list();  // the "None" row alone, until the scan
    scan();
    set_initialized(true);
}

void ScreenFootswitchConfiguration::scan()
{
    MainApp *app = MainApp::instance();
    set_fs_list(app->footswitch() ? app->footswitch()->discover_devices() : QList<FootswitchDevice>{});
    const QString missing = app->footswitch() ? app->footswitch()->missing_module() : QString();
    if (missing != missing_module_) {
        missing_module_ = missing;
        emit missing_module_changed();
    }
    // With all three entries absent the built key is "None ||| None ||| None", which is not the
    // "None" row's value. Setting none_value here makes that row the highlighted one.
    if (!is_truthy(footswitch_entry(app->footswitch_settings, "label")))
        set_selected_key(none_value);
}

void ScreenFootswitchConfiguration::set_fs_list(const QList<FootswitchDevice> &devices)
{
    // devices_ starts empty, so an empty first discovery compares equal to it. The test of rows_
    // lets a scan() made before init() still build the "None" row.
    if (devices == devices_ && !rows_.isEmpty())
        return;  // the same devices: the rows stay as they are
    devices_ = devices;
    fs_list_.clear();
    for (const FootswitchDevice &device : devices_)
        fs_list_ << device.to_map();
    emit fs_list_changed();
    on_fs_list();
}

void ScreenFootswitchConfiguration::on_fs_list()
{
    // The value is the untranslated none_value and only the label is translated, so comparisons
    // with the key hold in any language.
    QVariantList rows{QVariantMap{{QStringLiteral("value"), none_value},
                                  {QStringLiteral("label"), Trans::_(QStringLiteral("None"))},
                                  {QStringLiteral("address"), QString()},
                                  {QStringLiteral("icon"), QString()}}};
    for (const FootswitchDevice &device : devices_) {
        // Port names are outside text: the layout shows them as plain text.
        rows << QVariantMap{{QStringLiteral("value"), _build_connection_string(device.to_map())},
                            {QStringLiteral("label"), device.label},
                            {QStringLiteral("address"), device.address},
                            {QStringLiteral("icon"), icon_mapping().value(device.connection)}};
    }
    rows_ = rows;
    emit rows_changed();
    select_selected_connection();
}

void ScreenFootswitchConfiguration::select_selected_connection()
{
    // Stays -1 when no row matches, as when the stored device is not among those discovered. With
    // rows "None", A, A and the key A, the search starts at index 2 and stops there.
    int found = -1;
    for (qsizetype i = rows_.size() - 1; i >= 0 && found < 0; --i)  // the most recently added first
        if (rows_[i].toMap().value(QStringLiteral("value")).toString() == selected_key_)
            found = int(i);
    if (found == highlighted_row_)
        return;
    highlighted_row_ = found;
    emit highlighted_row_changed();
}

void ScreenFootswitchConfiguration::_set_selected_row(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    // This must precede the correction below, since a changed key moves the highlight to the last
    // equal row. If rows 1 and 2 are equal and row 1 is tapped, the search gives 2 and the next
    // step puts it back to 1. select() takes its device from this index.
    set_selected_key(rows_[row].toMap().value(QStringLiteral("value")).toString());
    if (highlighted_row_ != row) {  // of two equal rows, the tapped one
        highlighted_row_ = row;
        emit highlighted_row_changed();
    }
}

void ScreenFootswitchConfiguration::select()
{
    MainApp *app = MainApp::instance();
    // Entries already stored keep their places; new ones follow.
    nlohmann::ordered_json &record = app->footswitch_settings;
    // record refers to the app's own settings, so the edits below are in place before the store
    // and reconnect calls.
    const bool none = selected_key_ == none_value;
    if (none) {
        // Assigning nullptr keeps the three keys with null values instead of erasing them.
        record["label"] = nullptr;
        record["connection"] = nullptr;
        record["address"] = nullptr;
    } else if (highlighted_row_ > 0 && highlighted_row_ - 1 < devices_.size()) {
        // The row's own record, exactly as discovered: a name holding the separator or blanks at
        // its ends is stored as it is and found again.
        const FootswitchDevice &device = devices_[highlighted_row_ - 1];
        record["label"] = device.label.toStdString();
        record["connection"] = device.connection.toStdString();
        record["address"] = device.address.toStdString();
    }
    // Otherwise the shown choice is the stored device, absent now: it is stored again as it is.
    app->footswitch_host().store_footswitch_settings();
    if (none && app->footswitch() && app->footswitch()->connected)
        app->footswitch()->disconnect();  // no device chosen: none keeps running
    app->_reconnect_footswitch();
    // An empty variant is passed for no device, and false for a chosen one.
    app->footswitch_host().set_indicator(none ? QVariant() : QVariant(false));
    debug_print("tu powinien być popup czy zreconnectować");
    back();
}

void ScreenFootswitchConfiguration::open_mapping()
{
    emit mapping_requested(Trans::_(QStringLiteral("Footswitch mapping")));
}
