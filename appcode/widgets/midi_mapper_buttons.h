#pragma once
// The cells of the footswitch mapping grid: each shows, by coloured triangles in its lower right
// corner, which footswitch functions its note or controller runs. The first function of the list
// draws the smallest triangle, on top of the others.

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <utility>

class MidiMapperMatrixButton : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MidiMapperMatrixButtonBase)
    Q_PROPERTY(QStringList strip_list READ strip_list WRITE set_strip_list NOTIFY strip_list_changed)
    // The mapping code the cell stands for; none until the popup sets it.
    Q_PROPERTY(QVariant note READ note WRITE set_note NOTIFY note_changed)

public:
    explicit MidiMapperMatrixButton(QQuickItem *parent = nullptr);

    QStringList strip_list() const { return strip_list_; }
    void set_strip_list(const QStringList &value);
    QVariant note() const { return note_; }
    void set_note(const QVariant &value);

    // Position in strip_list and colour, highest position first: the drawing order.
    using Strip = std::pair<int, QColor>;
    const QList<Strip> &internal_strips() const { return internal_strips_; }
    // Both legs of the triangle drawn for position i, in pixels.
    static int leg_length(int position) { return 10 * (position + 2) - 1; }

    void update_strips();
    void paint(QPainter *painter) override;

signals:
    void strip_list_changed();
    void note_changed();

private:
    QStringList strip_list_;
    QVariant note_;
    QList<Strip> internal_strips_;
};
