#pragma once

// The component-module state of libQelPlugin.so: its lock count and its class factories.
// A class the module serves registers its factory here while the library initialises:
//
//     lumora::com::ClassFactory<StockBar> g_stockBarFactory(pluginModule(), CLSID_StockBar);
//
// Reached through a function so that factories in any source file of the module find it
// constructed, whatever order the library's initialisers run in.

#include "platform/com/ComModule.h"

lumora::com::ComModule& pluginModule();
