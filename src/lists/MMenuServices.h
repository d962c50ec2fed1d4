#pragma once
// The menus behind the controls' seams: the value-choice menu's services
// and the edit's context menu. The controls sit below the menus and call
// them only through these seams; the plug-in's window start-up installs
// them.

class MControl;
class MMenu;

// Once per process; later calls do nothing.
void InstallMenuServices();

// The menu as an MMenu, or null when it is another control.
MMenu* AsMenu(MControl* control) noexcept;
