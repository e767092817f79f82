// itanarabe: the program's entry, handed to the front end it was built with.
#include "app/FrontEnd.h"

int main(int argc, char** argv)
{
    return runFrontEnd(argc, argv);
}
