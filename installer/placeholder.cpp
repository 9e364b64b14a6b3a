// Keeps the installer library non-empty until its parts arrive.
namespace tolvar {}
