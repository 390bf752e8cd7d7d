#pragma once

// The mouse wheel changes no value by chance: a date box, combo box or spin
// box (of any screen, the shared classes and Qt's own alike) takes the wheel
// only once it has the focus (clicked or tabbed into); otherwise the wheel
// goes on to what lies under the box, so a form or grid scrolls. The wheel
// gives such a box no focus either. One filter on the application object
// holds the rule for the whole process; it is put in when the application
// object is made, and calling this again does nothing.
void installWheelGuard();
