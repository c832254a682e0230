#pragma once
// The desktop engine (macOS, Windows, Linux, the stage unit): the library zeltoclicker_pa beside the program.

#include "appcode/utils/clickers/base.h"

class ZeltoClickerPA : public ZeltoClickerBase
{
public:
    // The live object set up again, or a new one. The library is looked for in `module_folder`,
    // the program's own folder when empty, and only at the first creation of the run.
    static std::shared_ptr<ZeltoClickerPA> create(const QString &module_folder = QString());

protected:
    const ZeltoclickerPaApi *clicker_class() override;

private:
    friend class ZeltoClickerBase;
    ZeltoClickerPA() : ZeltoClickerBase(QStringLiteral("PortAudio Zeltoclicker")) {}
    QString module_folder_;
};
