/*
 * Holds the program-wide variables; their start values leave every view marked stale and no remote
 * login given.
 */
#include "core/Globals.h"

bool BusyFlag = false;
bool AbortRequested = false;
bool DatabaseVerified = false;
bool ShowElapsedTime = false;
std::array<bool, ViewFreshCount> ViewFresh{};
TBundleday PeriodTexts {};
bool UpDownForward = false;
TBasicInf CurrentBasicInf{};
bool RemoteLoginGiven = false;
QString RemoteLoginUser;
QString RemoteLoginPassword;
