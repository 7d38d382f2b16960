#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"

// The VR runtimes are native libraries shipped beside the game. A signed one
// carries a detached CMS signature "<library>.p7s" (DER, SHA-256) made by an
// accepted publisher through a chain of exactly three certificates to a
// trusted root.

// One accepted publisher: the (issuer, subject) common names of the signing
// certificate, the intermediate and the root, in that order.
struct VRPublisherChain
{
    std::string names[3][2];
};

// The trust of the build: the trusted roots (DER certificates) and the
// accepted publisher chains. The build's own configuration is empty, so a
// signed runtime is refused until a build configures them.
class VRSignatureTrustInterface
{
public:
    virtual void GetTrust(std::vector<std::string>& trustAnchors, std::vector<VRPublisherChain>& chains) = 0;

protected:
    ~VRSignatureTrustInterface() = default;
};

class BuildVRSignatureTrust final : public VRSignatureTrustInterface
{
public:
    void GetTrust(std::vector<std::string>& trustAnchors, std::vector<VRPublisherChain>& chains) override
    {
        trustAnchors.clear();
        chains.clear();
    }
};

Seam<VRSignatureTrustInterface>& VRSignatureTrustSeam();

// True only when the bytes carry a valid signature (the DER CMS bytes) of
// exactly one signer whose chain is one of the accepted ones.
bool VerifyPluginSignature(const std::string& content, const std::string& signature);

// The functions of a runtime, resolved once by name in list order.
struct VRRuntimeFunctionTable
{
    std::vector<void*> functions;
    bool loaded = false;
};

// Opens the library without following links, checks the signature of what
// was read when asked and loads that very copy (sealed in memory), so that
// a file swapped after the check is never loaded. A refused signature logs
// "Security error. This plugin is invalid!\n". Null when nothing loads.
void* LoadRuntimeLibrary(const std::string& path, bool verifySignature);

// Looks every name up; each missing one logs the message (its "%s" the name)
// and makes the answer false, the others still resolve. The answer is kept
// in the table's loaded flag.
bool ResolveRuntimeFunctions(VRRuntimeFunctionTable& table, void* module, const char* const* names, int count,
                             const char* missingMessage);
