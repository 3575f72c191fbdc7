#include "app/program.h"

int main(int argc, char** argv) {
    moying::RunProgram(argc, argv, moying::CompiledSiteAddresses());
}
