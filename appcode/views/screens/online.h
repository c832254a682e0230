#pragma once
// The screens of the online account: the backups kept by the web service (list, upload of the
// library, restore of one), and the partners' offers.

#include "appcode/utils/network/server_api.h"
#include "appcode/views/mixins.h"

#include <QPointer>
#include <QVariantList>

#include <nlohmann/json.hpp>

class ScreenBackups : public ZelScreen
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenBackupsBase)
    // The service's backups in its order, each [label, id].
    Q_PROPERTY(QVariantList backups_list READ backups_list WRITE set_backups_list NOTIFY backups_list_changed)
    // The id of the row chosen last; download is possible while it is not empty.
    Q_PROPERTY(QString selected_key READ selected_key WRITE set_selected_key NOTIFY selected_key_changed)
    Q_PROPERTY(ServerApi *server_api READ server_api WRITE set_server_api NOTIFY server_api_changed)

public:
    explicit ScreenBackups(QQuickItem *parent = nullptr) : ZelScreen(parent) {}

    QVariantList backups_list() const { return backups_list_; }
    void set_backups_list(const QVariantList &value);
    QString selected_key() const { return selected_key_; }
    void set_selected_key(const QString &value);
    ServerApi *server_api() const { return server_api_; }
    void set_server_api(ServerApi *value);

    Q_INVOKABLE void init() override { set_initialized(true); }
    Q_INVOKABLE void upload();
    Q_INVOKABLE void list();
    Q_INVOKABLE void download();
    // A row was chosen: its backup id becomes the selection.
    Q_INVOKABLE void _set_selected_row(const QString &value) { set_selected_key(value); }
    // Replaces the library with a backup's songs and playlists; throws what the restore refuses.
    static void load_backup(const nlohmann::ordered_json &data);

signals:
    void backups_list_changed();
    void selected_key_changed();
    void server_api_changed();

private:
    QVariantList backups_list_;
    QString selected_key_;
    QPointer<ServerApi> server_api_;
};

class ScreenPartners : public ZelScreen
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenPartnersBase)
    Q_PROPERTY(bool show_all READ show_all NOTIFY show_all_changed)
    // The tiles shown, each {url, source}: the partner's page and its image file.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tiles_changed)
    Q_PROPERTY(ServerApi *server_api READ server_api WRITE set_server_api NOTIFY server_api_changed)
    // The interface language ("EN" when the settings hold none) and the private temporary folder.
    Q_PROPERTY(QString lang READ lang WRITE set_lang NOTIFY lang_changed)
    Q_PROPERTY(QString temp_dir READ temp_dir WRITE set_temp_dir NOTIFY temp_dir_changed)
    Q_PROPERTY(QString become_partner_url READ become_partner_url CONSTANT)
    Q_PROPERTY(QString buy_me_coffe_url READ buy_me_coffe_url CONSTANT)

public:
    explicit ScreenPartners(QQuickItem *parent = nullptr) : ZelScreen(parent) {}

    bool show_all() const { return show_all_; }
    QVariantList tiles() const { return tiles_; }
    ServerApi *server_api() const { return server_api_; }
    void set_server_api(ServerApi *value);
    QString lang() const { return lang_; }
    void set_lang(const QString &value);
    QString temp_dir() const { return temp_dir_; }
    void set_temp_dir(const QString &value);
    static QString become_partner_url();
    static QString buy_me_coffe_url();

    // The received list, each entry a map with "name" and the service's members.
    QVariantList partner_list;

    // First entry: the cached list when there is one, else a request.
    Q_INVOKABLE void init() override;
    Q_INVOKABLE void toggle_show_all(bool down);
    Q_INVOKABLE void delete_elements();
    // Tiles for the entries of the interface language (or all); an entry that lacks a member or
    // whose image cannot be decoded or written is skipped.
    Q_INVOKABLE void show_elements();

signals:
    void show_all_changed();
    void tiles_changed();
    void server_api_changed();
    void lang_changed();
    void temp_dir_changed();

private:
    bool show_all_ = false;
    QVariantList tiles_;
    QPointer<ServerApi> server_api_;
    QString lang_ = QStringLiteral("EN");
    QString temp_dir_;
};
