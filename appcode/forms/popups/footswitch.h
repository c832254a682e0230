#pragma once
// The footswitch mapping popup: the user gives each of the four footswitch functions a note or a
// controller, on a grid or by capturing a pedal, and saves the mapping with the stored device.
// It edits a working copy; nothing reaches the stored record before Save.

#include "appcode/widgets/popup_box.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

class FootswitchHost;

// The grid's cells: 128 notes, 4 fillers, controllers 1 to 64, 8 fillers; twelve to a row.
class MidiGridModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { TextRole = Qt::UserRole + 1, NoteRole, FillerRole, StripListRole };
    explicit MidiGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the cell whose code this is; -1 for a code no cell carries (192 and above).
    static int row_of(int code);
    QStringList strip_list(int code) const;
    void set_strip_list(int code, const QStringList &value);

private:
    struct Cell
    {
        QString text;
        int note = -1;  // -1: a filler
        QStringList strip_list;
    };
    QList<Cell> cells_;
};

class PopupMidiMapping : public PopupBox
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupMidiMappingBase)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed)
    // The footswitch service: the stored record, its storing, the capture and the indicator.
    Q_PROPERTY(QObject *footswitch_host READ footswitch_host WRITE set_footswitch_host NOTIFY footswitch_host_changed)
    Q_PROPERTY(QVariantMap selected_notes READ selected_notes NOTIFY selected_notes_changed)
    Q_PROPERTY(QVariant selected_note READ selected_note WRITE set_selected_note NOTIFY selected_note_changed)
    Q_PROPERTY(QString current_f READ current_f NOTIFY current_f_changed)
    // The current function's note or controller and its code, "C4 (60)"; empty without one.
    Q_PROPERTY(QString selected_note_text READ selected_note_text NOTIFY selected_note_text_changed)
    Q_PROPERTY(QAbstractItemModel *midi_grid READ midi_grid CONSTANT)
    // The capture button is down: every decoded message comes here instead of running a command.
    Q_PROPERTY(bool capturing READ capturing WRITE set_capturing NOTIFY capturing_changed)

public:
    explicit PopupMidiMapping(QQuickItem *parent = nullptr);
    ~PopupMidiMapping() override;

    QString name() const { return QStringLiteral("Midi Mapping"); }
    QString title() const { return title_; }
    void set_title(const QString &value);
    QObject *footswitch_host() const;
    void set_footswitch_host(QObject *value);
    QVariantMap selected_notes() const;
    QVariant selected_note() const { return selected_note_; }
    void set_selected_note(const QVariant &value);
    QString current_f() const { return current_f_; }
    QString selected_note_text() const { return selected_note_text_; }
    QAbstractItemModel *midi_grid() { return &grid_; }
    MidiGridModel &grid() { return grid_; }
    bool capturing() const { return capturing_; }
    void set_capturing(bool value);

    // Shows the popup with "f_play" as the current function.
    Q_INVOKABLE void open_mapping();
    Q_INVOKABLE void set_current_function(const QString &function_id);
    Q_INVOKABLE void select_note(int code);
    // The work of a capture, on the GUI thread after a message was stored.
    Q_INVOKABLE void capture_note();
    Q_INVOKABLE void clear_note();
    Q_INVOKABLE void save_mapping();
    // The layout's popup has closed, whichever way: the capture ends with it.
    Q_INVOKABLE void dismissed();

    // The colour of a footswitch function's bar and triangles.
    Q_INVOKABLE static QColor function_colour(const QString &function_id);
    // The name of a code: "C4" for 60, "CC 64" for 191.
    static QString code_name(int code);

signals:
    void title_changed();
    void footswitch_host_changed();
    void selected_notes_changed();
    void selected_note_changed();
    void current_f_changed();
    void selected_note_text_changed();
    void capturing_changed();

protected:
    void componentComplete() override;

private:
    void on_selected_note();
    void update_label();
    void mark_button(int code, const QString &function_id);
    void unmark_button(int code, const QString &function_id);
    static std::optional<int> code_of(const QVariant &value);
    QVariant note_of(const QString &function_id) const;

    QString title_;
    QPointer<FootswitchHost> host_;
    // The working copy in the order its functions were first mapped: that order decides which of
    // two functions on one code a pedal runs.
    nlohmann::ordered_json selected_notes_ = nlohmann::ordered_json::object();
    QVariant selected_note_ = 0;
    QString current_f_;
    QString selected_note_text_;
    MidiGridModel grid_;
    bool capturing_ = false;
    bool capture_pending_ = false;
    QMetaObject::Connection capture_connection_;
};
