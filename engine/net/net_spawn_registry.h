#pragma once
// The table of spawned objects a NetIdentity is listed in, told when the identity goes.

namespace arena {

class NetIdentity;

class NetSpawnRegistry {
public:
    /// The identity is being destroyed: clients destroy their copies, its id and view slot go.
    virtual void IdentityDestroyed(NetIdentity& identity) = 0;

protected:
    ~NetSpawnRegistry() = default;
};

}  // namespace arena
