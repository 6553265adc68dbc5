#pragma once
// Included before JUCE's juce_gui_basics.cpp in the 32-bit MinGW builds
// (cmake/OrvessaWindows.cmake). There JUCE 7.0.5 emulates __uuidof with a
// class template that takes a type, while the SDK's IID_PPV_ARGS hands
// __uuidof an expression: IID_PPV_ARGS is redefined to hand over the
// expression's type. The system headers are read here first, with the
// settings JUCE reads them with (juce_BasicNativeHeaders.h), so that JUCE's
// own inclusion finds them already read and keeps this definition.
//
// The emulation also knows only the interfaces JUCE declares for it, and
// JUCE does not declare IDXGIFactory, which every window asks for to find
// the display's vertical blank: its identifier came out as all zeros,
// CreateDXGIFactory failed and JUCE dereferenced the missing factory, so the
// 32-bit plug-ins (and any 32-bit host built this way) crashed as soon as a
// window was created or went. The identifier is the one MinGW's own headers
// give the interface.

#define NOMINMAX
#define _WINSOCK_DEPRECATED_NO_WARNINGS 1
#define STRICT 1
#define WIN32_LEAN_AND_MEAN 1
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#define _UNICODE 1
#define UNICODE 1
#ifndef _WIN32_IE
#define _WIN32_IE 0x0501
#endif

#include <windows.h>
#include <objbase.h>
#include <dxgi.h>

#include <type_traits>

namespace juce
{
template <typename Type>
struct UUIDGetter;

template <>
struct UUIDGetter<::IDXGIFactory>
{
    static CLSID get() { return __mingw_uuidof<::IDXGIFactory>(); }
};
} // namespace juce

#undef IID_PPV_ARGS
#define IID_PPV_ARGS(ppType) __uuidof(std::remove_reference_t<decltype(**(ppType))>), IID_PPV_ARGS_Helper(ppType)
