#pragma once

// The connection-point interfaces: how an event source (a browser object) lets sinks
// connect to one of its outgoing interfaces. A container offers one connection point per
// event interface; Advise connects a sink and gives a cookie, Unadvise(cookie) undoes it.
// Enumerating points or connections is not offered here (E_NOTIMPL), so those
// enumerator interfaces stay opaque.

#include "platform/com/Unknown.h"

struct IEnumConnections;
struct IEnumConnectionPoints;
struct IConnectionPointContainer;

// {B196B286-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IConnectionPoint
    = { 0xB196B286, 0xBAB4, 0x101A, { 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07 } };
// {B196B284-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IConnectionPointContainer
    = { 0xB196B284, 0xBAB4, 0x101A, { 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07 } };

struct IConnectionPoint : public IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // Connects `sink` (asked for the point's interface); CONNECT_E_CANNOTCONNECT when the
    // sink does not offer it.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that names no connection.
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};
LUMORA_COM_INTERFACE_ID(IConnectionPoint, IID_IConnectionPoint);

struct IConnectionPointContainer : public IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    // CONNECT_E_NOCONNECTION when the object has no point for `riid`.
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};
LUMORA_COM_INTERFACE_ID(IConnectionPointContainer, IID_IConnectionPointContainer);
