// The configuration most command cases run with, the report it gives, and
// the fake program that stands in for sshfs and the editor.
#pragma once

#include <string>

#ifndef FAKE_COMMAND
#error "FAKE_COMMAND must name the fake sshfs and editor"
#endif

namespace blackbox {

inline const std::string kWebConfig = "Host web\n  HostName web1\n  User u\n  IdentityFile ~/.ssh/id_ed25519\n";
inline const std::string kWebReport =
    "Hostname:\t web1\nUser:\t\t u\nPort:\t\t 22\nIfile:\t\t ~/.ssh/id_ed25519\nMount:\t\t @HOME@/Servers/web1\n---\n";

}  // namespace blackbox
