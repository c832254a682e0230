#pragma once
// The preferences screen: one switch per behaviour; a switch the user moves is written into the
// program's preferences and the whole dictionary stored at once, then its row's hook runs.

#include "appcode/views/mixins.h"

#include <QString>
#include <QVariantList>

class ScreenPreferences : public ZelScreen
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenPreferencesBase)
    // The rows in their order: {setting_name, text, text_help, post_save}.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
public:
    explicit ScreenPreferences(QQuickItem *parent = nullptr) : ZelScreen(parent) {}

    static QVariantList rows();
    Q_INVOKABLE void init() override;
    // The effective value of a preference: stored, else its default.
    Q_INVOKABLE bool get_default_value(const QString &setting_name) const;
    // A switch the user moved: stores the value, then runs the hook named by `post_save`
    // ("restart_labels", "reinit_clicker" or none).
    Q_INVOKABLE void set_value(const QString &setting_name, bool value, const QString &post_save);
};

// The hooks a preference row may run after its value is stored.
struct PostSaveHooks
{
    static void restart_labels(bool state);
    static void reinit_clicker(bool state);
};
