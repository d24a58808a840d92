// named by its path
