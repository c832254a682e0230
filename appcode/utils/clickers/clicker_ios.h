#pragma once
// The iOS engine: the library zeltoclicker_apple, with the same table as the desktop one.

#include "appcode/utils/clickers/base.h"

class ZeltoClickerIos : public ZeltoClickerBase
{
public:
    // The live object set up again, or a new one. The library is looked for in `module_folder`,
    // the program's own folder when empty, and only at the first creation of the run.
    static std::shared_ptr<ZeltoClickerIos> create(const QString &module_folder = QString());

protected:
    const ZeltoclickerPaApi *clicker_class() override;

private:
    friend class ZeltoClickerBase;
    ZeltoClickerIos() : ZeltoClickerBase(QStringLiteral("IOS Zeltoclicker")) {}
    QString module_folder_;
};
