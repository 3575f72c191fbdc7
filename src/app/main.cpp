#include <cstdio>
#include <variant>

#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char** argv) {
    const moying::SiteChoice choice =
        moying::ChooseSites(moying::ArgumentList(argc, argv), moying::CompiledSiteAddresses());
    if (const auto* exit = std::get_if<moying::StartupExit>(&choice)) {
        std::fputs(exit->standardOutput.c_str(), stdout);
        std::fputs(exit->standardError.c_str(), stderr);
        return exit->code;
    }
    moying::RunProgram(argc, argv, std::get<moying::SiteAddresses>(choice));
}
