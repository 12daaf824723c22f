#pragma once
// RenderRegistry: what the client's renderer walks each frame. Mesh renderers, cameras and lights
// are listed while they are enabled on an active object (templates never are), in the order they
// became so; they leave the lists when disabled, deactivated or destroyed.

#include <cstdint>
#include <vector>

#include "engine/scene/ref.h"

namespace arena {

class Camera;
class DirectionalLight;
class MeshRenderer;

class RenderRegistry {
public:
    /// Every listed renderer.
    static std::vector<MeshRenderer*> Renderers();
    /// The listed renderers whose layer the mask has (a camera's cullingMask).
    static std::vector<MeshRenderer*> RenderersInMask(uint32_t layerMask);
    /// Listed cameras by increasing depth; equal depths keep the listing order.
    static std::vector<Camera*> CamerasInDrawOrder();
    /// The first listed camera whose object is tagged "MainCamera"; null when there is none.
    static Camera* MainCamera();
    /// The first listed light; null when there is none.
    static DirectionalLight* MainLight();
    static size_t RendererCount() { return Instance().renderers.size(); }

    // Called by the components' enable and disable hooks.
    static void Add(MeshRenderer* r);
    static void Remove(MeshRenderer* r);
    static void Add(Camera* c);
    static void Remove(Camera* c);
    static void Add(DirectionalLight* l);
    static void Remove(DirectionalLight* l);

    static void Clear();

private:
    struct Lists {
        std::vector<Ref<MeshRenderer>> renderers;
        std::vector<Ref<Camera>> cameras;
        std::vector<Ref<DirectionalLight>> lights;
    };
    static Lists& Instance();
};

}  // namespace arena
