/*
 * Pages through a fixed list of translated paragraphs and hands out the links that go with them.
 * The list is rebuilt from the translator by init() and again by each page turn, which clamps the
 * requested index before set_index() stores it and picks the text. The first paragraph appears
 * through init(), because paging to the index already held changes nothing. Rating depends on the
 * device name reported by the running MainApp. A second, smaller screen only marks itself
 * initialized.
 */
#include "appcode/views/screens/screen_about.h"

#include "appcode/const.h"
#include "appcode/log/log.h"
#include "appcode/utils/misc.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"

#include <algorithm>

void ScreenAbout::set_index(int value)
{
    if (value == index_)
        return;
    index_ = value;
    // Listeners of index_changed still read the old message at this point; message_changed
    // follows.
    emit index_changed();
    // An index outside the list is still stored, but the message stays as it was.
    if (value >= 0 && value < texts_.size())
        set_message(texts_.at(value));
}

void ScreenAbout::set_message(const QString &value)
{
    if (value == message_)
        return;
    message_ = value;
    emit message_changed();
}

QString ScreenAbout::buy_me_coffe_url() const
{
    return Const::url(QStringLiteral("BUYMEACOFFE"));
}

QString ScreenAbout::report_bug_or_suggestion() const
{
    return Const::url(QStringLiteral("REPORT_BUG_OR_SUGGESTION"));
}

bool ScreenAbout::has_rate_action() const
{
    // Without a running MainApp the device is empty and the answer is false. The two names must
    // match those in open_rate_application().
    const MainApp *app = MainApp::instance();
    const QString device = app ? app->device() : QString();
    return device == QLatin1String("android") || device == QLatin1String("ios");
}

void ScreenAbout::open_rate_application() const
{
    const MainApp *app = MainApp::instance();
    const QString device = app ? app->device() : QString();
    if (device == QLatin1String("android"))
        open_play_store();
    else if (device == QLatin1String("ios"))
        open_appstore();
}

void ScreenAbout::_prepare_messages()
{
    // Wording is fixed: the catalogues are keyed by these exact texts.
    texts_ = QStringList{
        Trans::_("Zeltamar is an extraordinary metronome, designed with professional musicians and stage artists in "
                 "mind. It is the ultimate tool aimed at providing reliability and convenience during stage "
                 "performances."),
        Trans::_("Its simple user interface makes it easy to use, allowing you to focus on playing music without "
                 "unnecessary obstacles. It is available on Android and as a dedicated unit on Raspberry Pi, with "
                 "plans for future release on iOS, although it is a costly prospect."),
        Trans::_("Zeltamar is and will always be available for free, enabling a wide audience to enjoy its "
                 "benefits. However, if you would like to support further development and maintenance of the "
                 "application, there is an option to contribute through purchasing 'coffee'. Your contribution "
                 "will not only help maintain the free availability of the application but also increase "
                 "motivation for further development."),
        Trans::_("For an even better experience while using Zeltamar, consider getting a footswitch, which is "
                 "currently in the prototype phase."),
        Trans::_("Stay up to date with progress and information on the availability of the footswitch by "
                 "following my social media or visiting the dedicated 'buy me a coffee' page."),
        Trans::_("Your suggestions and feedback on features are always welcome. Together, we can achieve even "
                 "greater success with Zeltamar and meet the needs of even the most demanding musicians."),
    };
}

void ScreenAbout::init()
{
    _prepare_messages();
    // Set directly: index_ starts at 0, so set_index(0) would return early and leave the message
    // empty.
    set_message(texts_.value(0));
    set_initialized(true);
}

void ScreenAbout::_change_message(int index)
{
    _prepare_messages();
    const int last = static_cast<int>(texts_.size()) - 1;
    // With six paragraphs the last index is 5, so a request for 6 gives 5 and one for -1 gives 0.
    if (index >= last)
        index = last;
    if (index < 0)
        index = 0;
    set_index(index);
}

void ScreenPlatform::init()
{
    if (initialized()) {
        debug_print("already initialized");
        return;
    }
    set_initialized(true);
}
