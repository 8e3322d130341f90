#include <fstream>

#include "smtp_test_server.h"

namespace quillory::testing {

namespace {

const std::string kOpenssl = "/usr/bin/openssl";
// Added to each req call so it makes a new P-256 key, written without a passphrase because of
// -nodes.
const std::vector<std::string> kNewEcKey {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

// argv is taken by value, so the extra options go onto a copy and the caller's list is left as it
// was.
void Run(std::vector<std::string> argv, const std::vector<std::string>& more) {
    argv.insert(argv.end(), more.begin(), more.end());
    RunProgram(argv);
}

} // namespace

TestCertificates MakeTestCertificates(const std::string& folder) {
    TestCertificates c {folder + "/ca.pem", folder + "/server.pem", folder + "/server.key", folder + "/self.pem",
                        folder + "/self.key"};
    std::string names = "subjectAltName=DNS:localhost,IP:127.0.0.1";
    std::string extensions = folder + "/server.ext";
    // The temporary stream is flushed and closed at the end of this statement, so server.ext
    // exists before the signing call reads it.
    std::ofstream(extensions) << "basicConstraints=CA:FALSE\n" << names << "\n";

    Run({kOpenssl, "req", "-x509", "-days", "2", "-subj", "/CN=Quillory Test CA", "-keyout", folder + "/ca.key",
         "-out", c.caFile}, kNewEcKey);
    Run({kOpenssl, "req", "-subj", "/CN=localhost", "-keyout", c.signedKey, "-out", folder + "/server.csr"},
        kNewEcKey);
    // No new key here: this call signs the existing request with ca.key, gives serial 2, and takes
    // its extensions from server.ext.
    Run({kOpenssl, "x509", "-req", "-days", "2", "-in", folder + "/server.csr", "-CA", c.caFile, "-CAkey",
         folder + "/ca.key", "-set_serial", "2", "-extfile", extensions, "-out", c.signedCert}, {});
    // Here the alternative names are passed with -addext, because this call makes the certificate
    // in one step and uses no extension file.
    Run({kOpenssl, "req", "-x509", "-days", "2", "-subj", "/CN=localhost", "-addext", names, "-keyout",
         c.selfSignedKey, "-out", c.selfSignedCert}, kNewEcKey);
    return c;
}

} // namespace quillory::testing
