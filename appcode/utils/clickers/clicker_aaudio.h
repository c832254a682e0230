#pragma once
// The Android engine: the library zeltoclicker_aaudio, with the same table as the desktop one.

#include "appcode/utils/clickers/base.h"

class ZeltoClickerAAUDIO : public ZeltoClickerBase
{
public:
    // The live object set up again, or a new one. The library is looked for in `module_folder`,
    // the program's own folder when empty, and only at the first creation of the run.
    static std::shared_ptr<ZeltoClickerAAUDIO> create(const QString &module_folder = QString());

protected:
    const ZeltoclickerPaApi *clicker_class() override;

private:
    friend class ZeltoClickerBase;
    ZeltoClickerAAUDIO() : ZeltoClickerBase(QStringLiteral("AAUDIO Zeltoclicker")) {}
    QString module_folder_;
};
