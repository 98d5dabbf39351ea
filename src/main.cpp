// Quorlinth: a thin native shell around the exam-practice site.
// Start-up lives in app/startup.cpp; the window in app/main_window.cpp; page calls arrive
// through platform/bridge.cpp and reach app/dispatch.cpp.

#include "app/startup.h"

int main()
{
    // Command-line arguments are ignored: every setting is compiled in.
    return app::run_program();
}
