#pragma once
// Installs the product behind the library's host entries: the factory of its
// plug-in object, the editor halves the audio side reaches through its
// interfaces and the documentation's extra sections. Run once, while the
// library's static objects are made, before a host can enter.

void InstallProduct();
