/*
 * Decides the sites from the arguments. A StartupExit (help, version or a usage error) ends
 * through EndStartup; otherwise RunProgram runs and never returns.
 */
#include <variant>

#include "app/command_line.h"
#include "app/program.h"
#include "app/startup_error.h"

int main(int argc, char** argv) {
    const moying::SiteChoice choice =
        moying::ChooseSites(moying::ArgumentList(argc, argv), moying::CompiledSiteAddresses());
    if (const auto* exit = std::get_if<moying::StartupExit>(&choice)) {
        return moying::EndStartup(*exit, argc, argv);
    }
    moying::RunProgram(argc, argv, std::get<moying::SiteAddresses>(choice));
}
