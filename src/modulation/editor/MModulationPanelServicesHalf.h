#pragma once
// The modulation bases' panel services: the buttons in the sync group of a
// modulated effect's parameter panel, its shape editor and the MIDI reset
// settings window.
//
// Threads: GUI thread.

// Makes MModulationPanelServices::Installed answer this half; once per
// process, later calls change nothing.
void InstallModulationPanelServices();
