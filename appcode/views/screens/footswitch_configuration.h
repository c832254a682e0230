#pragma once
// The footswitch device screen: lists what the current back-end discovers, highlights the stored
// choice, stores a new choice (or none) and replaces the back-end for it without connecting, and
// opens the mapping popup.

#include "appcode/utils/footswitch/footswitch_backend.h"
#include "appcode/views/mixins.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class ScreenFootswitchConfiguration : public ZelScreen
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenFootswitchConfigurationBase)
    // The devices of the last discovery, as records, in the back-end's order.
    Q_PROPERTY(QVariantList fs_list READ fs_list NOTIFY fs_list_changed)
    // The choice shown: a connection string, "None", or empty before the first entry.
    Q_PROPERTY(QString selected_key READ selected_key WRITE set_selected_key NOTIFY selected_key_changed)
    // The list's rows, "None" first: value, label, address and icon.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rows_changed)
    // The row showing the choice (the last one whose value it is), or -1.
    Q_PROPERTY(int highlighted_row READ highlighted_row NOTIFY highlighted_row_changed)
    // The footswitch module's file when the back-end cannot load it, else empty; found at each scan.
    Q_PROPERTY(QString missing_module READ missing_module NOTIFY missing_module_changed)

public:
    explicit ScreenFootswitchConfiguration(QQuickItem *parent = nullptr);

    static inline const QString separator = QStringLiteral(" ||| ");
    static inline const QString none_value = QStringLiteral("None");
    // Connection kind to the icon-font glyph shown before a row's label.
    static const QHash<QString, QString> &icon_mapping();
    // label ||| connection ||| address, each absent or null one written "None".
    static QString _build_connection_string(const QVariantMap &connection);

    QVariantList fs_list() const { return fs_list_; }
    QString selected_key() const { return selected_key_; }
    void set_selected_key(const QString &value);
    QVariantList rows() const { return rows_; }
    int highlighted_row() const { return highlighted_row_; }
    QString missing_module() const { return missing_module_; }

    Q_INVOKABLE void init() override;
    Q_INVOKABLE void scan();
    // A tap on a row: it becomes the shown choice. Nothing is stored.
    Q_INVOKABLE void _set_selected_row(int row);
    // Stores the shown choice, replaces the back-end for it and closes the screen.
    Q_INVOKABLE void select();
    Q_INVOKABLE void open_mapping();

signals:
    void fs_list_changed();
    void selected_key_changed();
    void rows_changed();
    void highlighted_row_changed();
    void missing_module_changed();
    // For the layout: open the mapping popup with this title.
    void mapping_requested(const QString &title);

private:
    void set_fs_list(const QList<FootswitchDevice> &devices);
    void on_fs_list();
    void select_selected_connection();

    QList<FootswitchDevice> devices_;
    QVariantList fs_list_;
    QString selected_key_;
    QVariantList rows_;
    int highlighted_row_ = -1;
    QString missing_module_;
};
