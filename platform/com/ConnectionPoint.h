#pragma once

// ConnectionPoint: a ready-made connection point for one dispatch event interface, which
// an event source embeds as a member (one per event interface) and fires events through.
//
// Model: the point is part of its container object. Its AddRef and Release count on the
// container, so a client holding the point keeps the whole object alive; the container
// destroys the point with itself, and the point then releases every sink still
// connected. Advise keeps one reference to what the sink answers for the event
// interface; Unadvise drops it.
//
// Firing: fire() calls IDispatch::Invoke on every sink connected when the event starts, in
// the order they connected. A sink may Advise or Unadvise (itself or others) from inside
// its handler: the event goes on to the sinks it started with, each kept alive for the
// call, and the change takes effect from the next event.
//
// Threads: events are fired on the source's thread, as apartment objects are; the sink
// list itself is guarded, so connecting from another thread is safe.

#include "platform/com/Connections.h"
#include "platform/com/Dispatch.h"

#include <memory>

namespace lumora::com {

class ConnectionPoint final : public IConnectionPoint {
public:
    // `eventInterface` must derive from IDispatch (a dispinterface or a dual interface).
    ConnectionPoint(IConnectionPointContainer& container, REFIID eventInterface);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    const IID& eventInterface() const;
    std::size_t connectionCount() const;

    // Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params) on every
    // sink; the sinks' results are theirs (an event has no answer). Returns how many sinks
    // were called.
    std::size_t fire(DISPID member, DISPPARAMS* params);

    // For a container's FindConnectionPoint: the point among `points` for `riid`, with a
    // reference for the caller, or CONNECT_E_NOCONNECTION.
    static HRESULT find(
        std::initializer_list<ConnectionPoint*> points, REFIID riid, IConnectionPoint** out);

private:
    struct State;
    IConnectionPointContainer& m_container;
    std::unique_ptr<State> m_state;
};

} // namespace lumora::com
