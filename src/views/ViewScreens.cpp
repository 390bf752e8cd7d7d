#include "views/ViewScreens.h"

#include "shell/HostedScreens.h"
#include "views/uStMail.h"

void registerViewScreens()
{
    hostedScreens().createStMail = [](QWidget *owner) -> TfmStMailService * { return fmStMail = new TfmStMail(owner); };
}
