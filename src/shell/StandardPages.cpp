// The pages of this build. A page that exists replaces its placeholder here, through an
// adapter in src/shell/pages/ that answers its role for the shell.

#include "shell/PageFactory.h"

namespace shell {

PageFactory PageFactory::standard() {
    PageFactory f = placeholders();
    return f;
}

}  // namespace shell
