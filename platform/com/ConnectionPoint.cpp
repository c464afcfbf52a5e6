/*
 * Implements an event source: Advise stores sinks under cookies, Unadvise removes them and fire
 * calls Invoke on each. The point has no reference count of its own; AddRef and Release go to the
 * container, which must therefore outlive it. One mutex guards the connection list and the cookie
 * counter. Invoke and Release on stored sinks run outside that mutex, because a sink may call back
 * into the point.
 */
#include "platform/com/ConnectionPoint.h"

#include "platform/com/ComPtr.h"

#include <mutex>
#include <vector>

namespace lumora::com {

struct ConnectionPoint::State {
    struct Connection {
        DWORD cookie;
        IDispatch* sink; // one reference, from Advise's QueryInterface
    };

    IID eventInterface;
    mutable std::mutex mutex;
    std::vector<Connection> connections;
    DWORD lastCookie = 0;

    // Cookies are never 0 and never repeat one still in use, even after wrapping.
    DWORD nextCookie()
    {
        // The caller must hold the mutex. If the counter wraps while cookie 1 is still connected,
        // 0 and 1 are skipped and 2 is returned.
        while (true) {
            ++lastCookie;
            if (lastCookie == 0)
                continue;
            bool used = false;
            for (const Connection& connection : connections)
                used = used || connection.cookie == lastCookie;
            if (!used)
                return lastCookie;
        }
    }
};

ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID eventInterface)
    : m_container(container)
    , m_state(std::make_unique<State>())
{
    // Set once here and not changed afterwards, which is why it is read without the mutex.
    m_state->eventInterface = eventInterface;
}

ConnectionPoint::~ConnectionPoint()
{
    std::vector<State::Connection> left;
    {
        std::lock_guard lock(m_state->mutex);
        left.swap(m_state->connections);
    }
    for (State::Connection& connection : left)
        connection.sink->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // The point has its own identity: asking it for IUnknown gives the point, not the container,
    // although the two share a count.
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<IConnectionPoint*>(this);
    return S_OK;
}

ULONG ConnectionPoint::AddRef()
{
    return m_container.AddRef();
}

ULONG ConnectionPoint::Release()
{
    return m_container.Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = m_state->eventInterface;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    m_container.AddRef();
    *container = &m_container;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    void* events = nullptr;
    // Asked before the mutex is taken, since this runs the sink's code. The reference it returns
    // is the one the list keeps, so no AddRef follows.
    if (FAILED(sink->QueryInterface(m_state->eventInterface, &events)) || !events)
        return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(m_state->mutex);
    DWORD assigned = m_state->nextCookie();
    // The cast from void* is valid only if the event interface derives from IDispatch, so the
    // point must be created with such an interface.
    m_state->connections.push_back({ assigned, static_cast<IDispatch*>(events) });
    *cookie = assigned;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    IDispatch* sink = nullptr;
    {
        std::lock_guard lock(m_state->mutex);
        auto& connections = m_state->connections;
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            if (it->cookie == cookie) {
                sink = it->sink;
                connections.erase(it);
                break;
            }
        }
    }
    if (!sink)
        return CONNECT_E_NOCONNECTION;
    // Outside the lock: the sink's last Release may call back into this point.
    sink->Release();
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    // The slot is nulled even though enumeration is not supported, so a caller that ignores the
    // result does not use a stale pointer.
    if (connections)
        *connections = nullptr;
    return E_NOTIMPL;
}

const IID& ConnectionPoint::eventInterface() const
{
    return m_state->eventInterface;
}

std::size_t ConnectionPoint::connectionCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->connections.size();
}

std::size_t ConnectionPoint::fire(DISPID member, DISPPARAMS* params)
{
    // A snapshot with its own references, so sinks may advise or unadvise during the event. One
    // removed midway stays alive and still gets this event; one added midway waits for the next.
    std::vector<CComPtr<IDispatch>> sinks;
    {
        std::lock_guard lock(m_state->mutex);
        sinks.reserve(m_state->connections.size());
        for (const State::Connection& connection : m_state->connections)
            sinks.emplace_back(connection.sink);
    }
    // Stands in for null `params`, so sinks can read the argument counts without a null check.
    DISPPARAMS none { nullptr, nullptr, 0, 0 };
    for (CComPtr<IDispatch>& sink : sinks) {
        VARIANT result;
        VariantInit(&result);
        // The result is ignored: a failing sink does not stop the others and is still counted in
        // the return value.
        sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
            params ? params : &none, &result, nullptr, nullptr);
        // A sink may have returned a string or an object, which has to be freed before the next
        // call.
        VariantClear(&result);
    }
    return sinks.size();
}

HRESULT ConnectionPoint::find(
    std::initializer_list<ConnectionPoint*> points, REFIID riid, IConnectionPoint** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (ConnectionPoint* point : points) {
        // `riid` is the event interface, not IID_IConnectionPoint. Null entries are skipped, and
        // the first match is returned with a reference that counts on the container.
        if (point && point->eventInterface() == riid) {
            point->AddRef();
            *out = point;
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

} // namespace lumora::com
