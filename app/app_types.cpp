#include "app/app_types.h"

void RegisterAppTypes() {
    static bool done = false;
    if (done) return;
    done = true;
}
