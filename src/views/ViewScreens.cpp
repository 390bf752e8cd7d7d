#include "views/ViewScreens.h"

void registerViewScreens()
{
}
