#pragma once
// The controls of one host synchronisation object in a panel of the editor:
// the "enabled" caption switch, "synclength", "synctype" and "syncphase".
// They work on the object's parameter records directly, so a change takes
// effect at once; each change recomputes the rate and fires the object's
// syncChanged event.
//
// Threads: GUI thread, the panel's window lock free (the controls take it).

class MAudioPluginHostSync;
class MControl;
class MPluginParameter;

// Sets the panel's caption and help and adds the caption switch and the
// three labelled controls to its current layout. The panel owns everything
// made here.
void BuildHostSyncPanel(MAudioPluginHostSync& sync, MControl& panel);

// The control that shows one of the object's records in a panel made by
// BuildHostSyncPanel, or null.
MControl* GetHostSyncControl(const MControl& panel, const MPluginParameter& record);

// Makes MAudioPluginHostSync::BuildPanel build through BuildHostSyncPanel.
void InstallHostSyncPanel();
