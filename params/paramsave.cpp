#include "params/paramsave.h"

#include "params/paramload.h"
#include "params/printparam.h"

bool SaveSystemParam() {
    if (!CurrentPrintParam())
        return false;
    CIniFile system("quillon.ini");
    bool ok = WriteSystemSection(system);
    return system.Flush() && ok;
}
