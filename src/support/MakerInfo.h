#pragma once
// The maker's details: build-time defaults that the user may override in section "Corvane" of
// the store opened on "Software\", that is the values of key Software\Corvane. Read once at
// start-up and kept until the program ends.
#include <QString>

struct TMakerInfo {
    QString company, description, logo, addr1, addr2, code, country, email, web, tel, fax, user;
};

void InitMakerInfo();  // start-up: reads the twelve values; creates no key
void DoneMakerInfo();  // program end: clears them
const TMakerInfo& MakerInfo();

// The folder for files shared between programs, with a trailing separator: the local machine's
// CommonFilesDir under Software\Microsoft\Windows\CurrentVersion, else /usr/share/.
QString CommonFilesFolder();
