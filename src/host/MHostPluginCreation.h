#pragma once
// Where the host interfaces get their plug-in object from. The product
// installs the factory of its plug-in class; until one is installed no
// object can be made and the host entries answer null.

class MAudioPlugin;

// Makes and initialises one plug-in object; failures are thrown.
using MPluginObjectFactory = MAudioPlugin* (*)();

// Any thread; installed once while the library starts (a static object's
// initialiser), before a host can enter. Null removes the factory.
void SetPluginObjectFactory(MPluginObjectFactory factory) noexcept;

// Host thread: one new plug-in object, owned by the caller; null when no
// factory is installed. What the factory throws reaches the caller.
MAudioPlugin* CreatePluginObject();
