// The viewer program: its one application object, run by the framework.

#include "viewer/app/CViewerApp.h"

CViewerApp theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
