#include "core/Globals.h"

bool BusyFlag = false;
bool AbortRequested = false;
bool DatabaseVerified = false;
bool ShowElapsedTime = false;
std::array<bool, ViewFreshCount> ViewFresh{};
TBasicInf CurrentBasicInf{};
bool RemoteLoginGiven = false;
QString RemoteLoginUser;
QString RemoteLoginPassword;
