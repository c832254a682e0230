#pragma once
// The QML module's names for types that live in the layers beneath it. Those layers are linked by
// tests without the module, so they carry no registration of their own: QML reaches their types
// only through the names given here.

#include "appcode/playing/playing_state.h"
#include "appcode/preferences/preferences.h"
#include "appcode/utils/current_request.h"
#include "appcode/utils/links.h"
#include "appcode/utils/network/server_api.h"
#include "kivy_translate/kvtranslate.h"

#include <QtQml/qqmlregistration.h>

struct PlayingStateForeign
{
    Q_GADGET
    QML_FOREIGN(PlayingState)
    QML_NAMED_ELEMENT(PlayingState)
    QML_UNCREATABLE("Each playing tab owns its own state.")
};

struct PreferencesForeign
{
    Q_GADGET
    QML_FOREIGN(Preferences)
    QML_NAMED_ELEMENT(Preferences)
    QML_UNCREATABLE("held by the settings service")
};

struct LinksForeign
{
    Q_GADGET
    QML_FOREIGN(Links)
    QML_NAMED_ELEMENT(Links)
    QML_SINGLETON
};

// Known to QML by their properties only; never made from a layout.
struct CurrentRequestForeign
{
    Q_GADGET
    QML_FOREIGN(CurrentRequest)
    QML_ANONYMOUS
};

struct ServerRequestForeign
{
    Q_GADGET
    QML_FOREIGN(ServerRequest)
    QML_ANONYMOUS
};

struct ServerApiForeign
{
    Q_GADGET
    QML_FOREIGN(ServerApi)
    QML_ANONYMOUS
};

struct TransDictForeign
{
    Q_GADGET
    QML_FOREIGN(TransDict)
    QML_ANONYMOUS
};
