/*
 * Defines the shared screen pointers, all null at first, and the single factory table, built on
 * the first hostedScreens() call.
 */
#include "shell/HostedScreens.h"

TfmStSpecService *fmStSpec = nullptr;
TfmStHopeService *fmStHope = nullptr;
TfmStWeekService *fmStWeek = nullptr;
TfmStMonthService *fmStMonth = nullptr;
TfmStMailService *fmStMail = nullptr;
TfmSmtableService *fmSmtable = nullptr;
TfmSmYojituService *fmSmYojitu = nullptr;

HostedScreenFactories &hostedScreens()
{
    static HostedScreenFactories factories;
    return factories;
}
