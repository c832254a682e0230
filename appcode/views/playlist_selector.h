#pragma once
// The playlist selector of the concert tab, laid over it by "load".

#include "appcode/queries/playlist.h"
#include "appcode/widgets/lists.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class ConcertTabbedPanelItem;
Q_MOC_INCLUDE("appcode/views/concert.h")

// Laid over the concert tab by "load": one button per virtual playlist (while the preference is
// on) and the stored playlists to choose one of. A choice goes to the tab first; then the selector
// fades out and goes. It keeps no playlist state of its own.
class PlaylistSelectorBox : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PlaylistSelectorBoxBase)
    Q_PROPERTY(ConcertTabbedPanelItem *w_root READ w_root WRITE set_w_root NOTIFY w_root_changed)
    Q_PROPERTY(QString ok_text READ ok_text CONSTANT)
    Q_PROPERTY(QString cancel_text READ cancel_text CONSTANT)
    Q_PROPERTY(QVariantList top_elements READ top_elements WRITE set_top_elements NOTIFY top_elements_changed)
    Q_PROPERTY(QVariantList elements READ elements WRITE set_elements NOTIFY elements_changed)
    // False while "show_dynamic_playlists" is off: the top row takes no height then.
    Q_PROPERTY(bool show_top READ show_top CONSTANT)
    Q_PROPERTY(RVRadioList *list READ list WRITE set_list NOTIFY list_changed)
    // True from a close with the fade until the overlay has gone; its controls still answer.
    Q_PROPERTY(bool closing READ closing NOTIFY closing_changed)

public:
    explicit PlaylistSelectorBox(QQuickItem *parent = nullptr);

    ConcertTabbedPanelItem *w_root() const;
    void set_w_root(ConcertTabbedPanelItem *value);
    QString ok_text() const { return ok_text_; }
    QString cancel_text() const { return cancel_text_; }
    QVariantList top_elements() const { return top_elements_; }
    void set_top_elements(const QVariantList &value);
    QVariantList elements() const { return elements_; }
    void set_elements(const QVariantList &value);
    bool show_top() const { return show_top_; }
    RVRadioList *list() const { return list_; }
    void set_list(RVRadioList *value);
    bool closing() const { return closing_; }
    bool removed() const { return removed_; }

    // A top button's caption: the virtual playlist's name in the current language.
    Q_INVOKABLE QString caption(const QString &name) const;
    // "Load": the chosen stored playlist goes to the tab (nothing without a choice), then the fade.
    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();
    // A top button: its virtual playlist goes to the tab, then the fade; a chosen row is ignored.
    Q_INVOKABLE void select(const QVariantMap &w_data);
    Q_INVOKABLE void get_selected();
    Q_INVOKABLE void close(bool no_animation = false);
    // Takes the overlay off the tab; the fade's end calls it too, and a second call does nothing.
    Q_INVOKABLE void remove_box();

signals:
    void w_root_changed();
    void top_elements_changed();
    void elements_changed();
    void list_changed();
    void closing_changed();

private:
    void populate();

    QPointer<ConcertTabbedPanelItem> w_root_;
    QString ok_text_;
    QString cancel_text_;
    QVariantList top_elements_;
    QVariantList elements_;
    bool show_top_ = true;
    QPointer<RVRadioList> list_;
    bool closing_ = false;
    bool removed_ = false;
};
