#include "support/ReadOnlyFolder.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

ReadOnlyFolder::ReadOnlyFolder (const juce::File& f) : folder (f)
{
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0; // this thread
    if (::syscall (SYS_capget, &header, capabilities) != 0)
        return;
    __user_cap_data_struct lowered[2] { capabilities[0], capabilities[1] };
    for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
        lowered[0].effective &= ~(1u << capability);
    capabilitiesLowered = ::syscall (SYS_capset, &header, lowered) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (capabilitiesLowered)
        ::syscall (SYS_capset, &header, capabilities);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}
