/*
 * Connects the server API with two screens, one for library backups and one for partner tiles. The
 * backups screen sends a document built from the library, lists the stored ones and requests the
 * one named by selected_key; load_backup() applies a document and announces the change. The
 * partners screen takes its entries from the API's cache or requests them, then filters, checks
 * and turns each into a tile with a link and an image file. Requests are skipped while no server
 * API is set.
 */
#include "appcode/views/screens/online.h"

#include "appcode/const.h"
#include "appcode/log/log.h"
#include "appcode/models/stored_values.h"
#include "appcode/outside_text.h"
#include "appcode/services/library_service.h"
#include "appcode/utils/file_tools.h"
#include "appcode/utils/network/backup_document.h"

#include <algorithm>

void ScreenBackups::set_backups_list(const QVariantList &value)
{
    if (value == backups_list_)
        return;  // the same list keeps its rows and the highlighted one
    backups_list_ = value;
    emit backups_list_changed();
}

void ScreenBackups::set_selected_key(const QString &value)
{
    if (value == selected_key_)
        return;
    selected_key_ = value;
    emit selected_key_changed();
}

void ScreenBackups::set_server_api(ServerApi *value)
{
    if (value == server_api_)
        return;
    server_api_ = value;
    emit server_api_changed();
}

void ScreenBackups::upload()
{
    if (!server_api_)
        return;
    try {
        // The document is built before the send call starts, so when building throws, nothing is
        // sent.
        server_api_->send_save_backup(backup_document::build(), this);
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("backup not made:"), QString::fromUtf8(error.what()));
    }
}

void ScreenBackups::list()
{
    if (!server_api_)
        return;
    // The reply can arrive after the screen is gone. The guarded pointer is null by then and the
    // rows are dropped, where a plain captured this would dangle.
    const QPointer<ScreenBackups> self(this);
    server_api_->send_list_backups(this, [self](const QVariantList &rows) {
        if (self)
            self->set_backups_list(rows);
    });
}

void ScreenBackups::download()
{
    // An empty key means that no backup is chosen.
    if (server_api_ && !selected_key_.isEmpty())
        server_api_->send_get_backup(selected_key_, this);
}

void ScreenBackups::load_backup(const nlohmann::ordered_json &data)
{
    // The announcement follows the load so that listeners read the new content. An exception from
    // the load goes to the caller and nothing is announced.
    backup_document::load_backup(data);
    LibraryService::instance().announce_replaced();
}

void ScreenPartners::set_server_api(ServerApi *value)
{
    if (value == server_api_)
        return;
    server_api_ = value;
    emit server_api_changed();
}

void ScreenPartners::set_lang(const QString &value)
{
    // An empty value becomes "EN" before the comparison, so a change from "EN" to empty signals
    // nothing.
    const QString code = value.isEmpty() ? QStringLiteral("EN") : value;
    if (code == lang_)
        return;
    lang_ = code;
    emit lang_changed();
}

void ScreenPartners::set_temp_dir(const QString &value)
{
    if (value == temp_dir_)
        return;
    temp_dir_ = value;
    emit temp_dir_changed();
}

QString ScreenPartners::become_partner_url()
{
    return Const::url(QStringLiteral("BECOME_PARTNER"));
}

QString ScreenPartners::buy_me_coffe_url()
{
    return Const::url(QStringLiteral("BUYMEACOFFE"));
}

void ScreenPartners::init()
{
    // Set at once and not on the reply, so initialized is already true while a request is pending.
    set_initialized(true);
    if (!server_api_)
        return;
    const QVariantList cached = server_api_->partners_cached();
    if (!cached.isEmpty()) {
        show_elements();
        return;
    }
    const QPointer<ScreenPartners> self(this);
    server_api_->send_list_partners(this, [self](const QVariantList &partners) {
        if (!self)
            return;
        self->partner_list = partners;
        self->show_elements();
    });
}

void ScreenPartners::toggle_show_all(bool down)
{
    if (down != show_all_) {
        show_all_ = down;
        emit show_all_changed();
    }
    // show_elements() adds to the tiles already there, so they must go first. With 3 tiles shown
    // and 5 to show, skipping this would leave 8.
    delete_elements();
    show_elements();
}

void ScreenPartners::delete_elements()
{
    if (tiles_.isEmpty())
        return;
    tiles_.clear();
    emit tiles_changed();
}

void ScreenPartners::show_elements()
{
    if (server_api_) {
        // The first non-empty list received stays for the rest of the run.
        const QVariantList cached = server_api_->partners_cached();
        if (cached.isEmpty())
            server_api_->store_partners(partner_list);
        else
            partner_list = cached;
    }
    // Works on a copy that begins with the present tiles, so the layout gets one signal after the
    // loop instead of one per tile.
    QVariantList built = tiles_;
    for (const QVariant &item : std::as_const(partner_list)) {
        const QVariantMap entry = item.toMap();
        const QVariant langs = entry.value(QStringLiteral("langs"));
        // Only a real list counts. With lang_ "PL", an entry with ["EN", "PL"] passes, while one
        // with the plain string "PL" or no langs appears only under show_all_.
        if (!show_all_ && !(langs.typeId() == QMetaType::QVariantList && langs.toList().contains(lang_)))
            continue;
        const QString name = entry.value(QStringLiteral("name")).toString();
        const QVariant img = entry.value(QStringLiteral("img")), ext = entry.value(QStringLiteral("ext")),
                       link = entry.value(QStringLiteral("link"));
        // The name and extension name a file: a name from outside that breaks the rule (a NUL above
        // all) is refused, and the line shows it escaped.
        if (!outside_text::fits(name) || !outside_text::fits(ext.toString())) {
            debug_print(QStringLiteral("partner skipped, its name holds a control or direction character:"),
                        store_values::dump_json(QVariant(name)));
            continue;
        }
        // The types are tested because toString() would also turn a number into text. This comes
        // after the check of the characters, so the name can be logged here as it is.
        if (img.typeId() != QMetaType::QString || ext.typeId() != QMetaType::QString
            || link.typeId() != QMetaType::QString) {
            debug_print(QStringLiteral("partner skipped, an entry member is missing:"), name);
            continue;
        }
        // By default the decoder skips invalid characters and would return altered bytes; this
        // option makes it report failure. Empty text decodes without error to nothing, hence the
        // separate test for emptiness.
        const auto decoded = QByteArray::fromBase64Encoding(img.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) {
            debug_print(QStringLiteral("partner skipped, its image does not decode:"), name);
            continue;
        }
        // Caught inside the loop, so an image that cannot be written costs only its own tile and
        // the remaining entries are still handled.
        try {
            const QString path = base64_image_to_temp_file(name, img.toString(), ext.toString(), temp_dir_);
            built.append(QVariantMap{{QStringLiteral("url"), link.toString()}, {QStringLiteral("source"), path}});
        } catch (const std::exception &error) {
            debug_print(QStringLiteral("partner skipped, its image:"), name, QString::fromUtf8(error.what()));
        }
    }
    if (built != tiles_) {
        tiles_ = built;
        emit tiles_changed();
    }
}
