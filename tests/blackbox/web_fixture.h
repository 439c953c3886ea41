// The configuration most command cases run with, and the report it gives.
#pragma once

#include <string>

namespace blackbox {

inline const std::string kWebConfig = "Host web\n  HostName web1\n  User u\n  IdentityFile ~/.ssh/id_ed25519\n";
inline const std::string kWebReport =
    "Hostname:\t web1\nUser:\t\t u\nPort:\t\t 22\nIfile:\t\t ~/.ssh/id_ed25519\nMount:\t\t @HOME@/Servers/web1\n---\n";

}  // namespace blackbox
